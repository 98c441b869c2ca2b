# Fails unless LIBRARY's dynamic symbol table defines exactly the 23 ruvo_
# functions of the flat interface.
set(expected
  ruvo_add_rule ruvo_clear_rules ruvo_free_string ruvo_normalize
  ruvo_normalize_sentence ruvo_normalize_sentence_lang
  ruvo_normalize_sentence_lang_with_options ruvo_normalize_sentence_with_options
  ruvo_normalize_with_options ruvo_remove_rule ruvo_rule_count
  ruvo_tn_alignment_free ruvo_tn_fst ruvo_tn_fst_aligned ruvo_tn_fst_with_options
  ruvo_tn_normalize ruvo_tn_normalize_lang ruvo_tn_normalize_sentence
  ruvo_tn_normalize_sentence_lang ruvo_tn_normalize_sentence_lang_with_options
  ruvo_tn_normalize_sentence_with_max_span ruvo_tn_normalize_sentence_with_max_span_lang
  ruvo_version)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
    set(name ${CMAKE_MATCH_2})
    # Version-node markers (type A) are not code or data.
    if(CMAKE_MATCH_1 STREQUAL "A")
      continue()
    endif()
    list(APPEND found ${name})
  endif()
endforeach()
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ:\n  found: ${found}\n  expected: ${expected}")
endif()
list(LENGTH found count)
message(STATUS "${count} ruvo_ functions exported, nothing else")
