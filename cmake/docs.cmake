# The HTML site (EXT_TUQ_DOCS): the Markdown pages, the README, the
# changelog and the Python API reference from the package's docstrings, by
# Sphinx with MyST and numpydoc (Debian: python3-sphinx, python3-myst-parser,
# python3-numpydoc), into EXT_TUQ_HTML_DIR:
#
#   cmake --build build/dev --target html      # build/dev/html/index.html
#
# Not part of the default build (it installs the Python package into a venv
# of its own first); built before `cmake --install` or CPack, it is installed
# in the doc directory (share/doc/.../html). docs/site/build.sh says what it
# runs and checks.
set(EXT_TUQ_HTML_DIR ${PROJECT_BINARY_DIR}/html)
set(EXT_TUQ_DOCS_PYTHON "/usr/bin/python3" CACHE FILEPATH
  "Python interpreter with Sphinx, MyST and numpydoc for the html target")
execute_process(COMMAND "${EXT_TUQ_DOCS_PYTHON}" -c "import sphinx, myst_parser, numpydoc, numpy, pybind11"
  RESULT_VARIABLE ext_tuq_docs_rc OUTPUT_QUIET ERROR_QUIET)
if(NOT ext_tuq_docs_rc EQUAL 0)
  message(STATUS "No html target: ${EXT_TUQ_DOCS_PYTHON} lacks Sphinx, MyST, numpydoc, numpy or "
                 "pybind11 (Debian: python3-sphinx python3-myst-parser python3-numpydoc "
                 "python3-numpy python3-pybind11 pybind11-dev python3-dev python3-venv)")
  return()
endif()
add_custom_target(html
  COMMAND sh ${PROJECT_SOURCE_DIR}/docs/site/build.sh "${EXT_TUQ_DOCS_PYTHON}"
          ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/site ${EXT_TUQ_HTML_DIR}
          "${EXT_TUQ_VERSION_FULL}"
  COMMENT "HTML site with Sphinx (-W), its doctests and its internal links"
  VERBATIM)
