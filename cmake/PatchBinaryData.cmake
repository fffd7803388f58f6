# Run after JUCE's binary-data generator: makes the generated
# getNamedResourceOriginalFilename answer null for a null name instead of
# handing it to strcmp. Idempotent. Usage: cmake -DFILE=<BinaryData1.cpp> -P
file(READ "${FILE}" source)
set(unchecked "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(checked "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
string(FIND "${source}" "${unchecked}" position)
if(position GREATER_EQUAL 0)
    string(REPLACE "${unchecked}" "${checked}" source "${source}")
    file(WRITE "${FILE}" "${source}")
endif()
