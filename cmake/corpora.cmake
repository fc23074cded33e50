# The name corpora (ascii.txt, idn.txt, mixed.txt, alabel.txt), written at
# build time by bench/make_corpus.py into the build tree: the tests that read
# corpora (fast_paths_test, corpus_test) and the benchmark depend on the
# target kavo_corpora and find the files in KAVO_CORPUS_DIR.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KAVO_CORPUS_SEED 1 CACHE STRING "Seed of the generated name corpora")
set(KAVO_CORPUS_COUNT 100000 CACHE STRING "Names in each generated corpus")
set(KAVO_CORPUS_DIR ${PROJECT_BINARY_DIR}/corpora)
set(KAVO_CORPUS_FILES)
foreach(kind ascii idn mixed alabel)
  list(APPEND KAVO_CORPUS_FILES ${KAVO_CORPUS_DIR}/${kind}.txt)
endforeach()
add_custom_command(
  OUTPUT ${KAVO_CORPUS_FILES}
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/bench/make_corpus.py
          --seed ${KAVO_CORPUS_SEED} --count ${KAVO_CORPUS_COUNT} --out-dir ${KAVO_CORPUS_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/bench/make_corpus.py
  COMMENT "Generating the name corpora (seed ${KAVO_CORPUS_SEED}, ${KAVO_CORPUS_COUNT} names each)"
  VERBATIM)
add_custom_target(kavo_corpora DEPENDS ${KAVO_CORPUS_FILES})
