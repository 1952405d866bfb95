# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the catalogue generated at build time from the data files in catalogue/data.
set(gen ${PROJECT_BINARY_DIR}/generated/catalogue)
file(MAKE_DIRECTORY ${gen})
add_custom_command(
  OUTPUT ${gen}/ConnectorTypeData.inc
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen-connector-types.py
          ${PROJECT_SOURCE_DIR}/catalogue/data/connector_types.tsv ${gen}/ConnectorTypeData.inc
  DEPENDS ${PROJECT_SOURCE_DIR}/catalogue/data/connector_types.tsv
          ${PROJECT_SOURCE_DIR}/scripts/gen-connector-types.py
  COMMENT "Generating connector-type table")
set(WB_CATALOGUE_GENERATED ${gen}/ConnectorTypeData.inc)

# The type-id rows and the creators of the built component classes.
add_custom_command(
  OUTPUT ${gen}/ComponentCreatorData.inc
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen-creators.py
          ${PROJECT_SOURCE_DIR}/catalogue/data/type_ids.tsv ${gen}/ComponentCreatorData.inc
  DEPENDS ${PROJECT_SOURCE_DIR}/catalogue/data/type_ids.tsv
          ${PROJECT_SOURCE_DIR}/scripts/gen-creators.py
  COMMENT "Generating component creator table")
list(APPEND WB_CATALOGUE_GENERATED ${gen}/ComponentCreatorData.inc)

# The component descriptors of type ids 1 to 495, as rows for BuildPrimitiveSymbols1 and 2.
add_custom_command(
  OUTPUT ${gen}/DescriptorRows.inc
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen-descriptors.py
          ${PROJECT_SOURCE_DIR}/catalogue/data/descriptors.tsv ${gen}/DescriptorRows.inc
  DEPENDS ${PROJECT_SOURCE_DIR}/catalogue/data/descriptors.tsv
          ${PROJECT_SOURCE_DIR}/scripts/gen-descriptors.py
  COMMENT "Generating component descriptor rows")
list(APPEND WB_CATALOGUE_GENERATED ${gen}/DescriptorRows.inc)
