# Build step: writes a C++ table of every file under FOLDER, sorted by name in
# byte order, each as its name relative to FOLDER and its text.
#
#   cmake -DFOLDER=... -DOUTPUT=... -P embed_documents.cmake

file(GLOB_RECURSE paths LIST_DIRECTORIES false RELATIVE ${FOLDER} ${FOLDER}/*)
list(SORT paths COMPARE STRING CASE SENSITIVE)

set(delimiter "hvtdoc")
set(table "")
foreach(name IN LISTS paths)
  file(READ ${FOLDER}/${name} content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${name} holds the text )${delimiter}\" and cannot be embedded")
  endif()
  string(APPEND table "    {\"${name}\",\n     R\"${delimiter}(${content})${delimiter}\"},\n")
endforeach()

set(source "// Generated from ${FOLDER}; do not edit.
#include \"demo/demo_dataset.hpp\"

namespace harventa::backend {
namespace {

constexpr DemoDocument kDocuments[] = {
${table}};

}  // namespace

std::span<const DemoDocument> embedded_demo_documents() { return kDocuments; }

}  // namespace harventa::backend
")

file(WRITE ${OUTPUT} "${source}")
