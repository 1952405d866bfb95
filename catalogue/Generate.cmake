# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the catalogue generated at build time from the data files in catalogue/data.
set(gen ${PROJECT_BINARY_DIR}/generated/catalogue)
set(data ${PROJECT_SOURCE_DIR}/catalogue/data)

wb_generate_table(OUTPUT ${gen}/ConnectorTypeData.inc SCRIPT gen-connector-types.py
                  DATA ${data}/connector_types.tsv COMMENT "Generating connector-type table")
# The type-id rows and the creators of the built component classes.
wb_generate_table(OUTPUT ${gen}/ComponentCreatorData.inc SCRIPT gen-creators.py
                  DATA ${data}/type_ids.tsv COMMENT "Generating component creator table")
# The component descriptors of type ids 1 to 1199, as rows for BuildPrimitiveSymbols1 and 2.
wb_generate_table(OUTPUT ${gen}/DescriptorRows.inc SCRIPT gen-descriptors.py
                  DATA ${data}/descriptors.tsv MORE_DATA ${data}/connector_types.tsv
                  COMMENT "Generating component descriptor rows")

set(WB_CATALOGUE_GENERATED
    ${gen}/ConnectorTypeData.inc ${gen}/ComponentCreatorData.inc ${gen}/DescriptorRows.inc)

# catalogue/TypeIdNames.h: the type ids by name (TypeIds::AllIn), for the layers from the component model up.
wb_generate_ids_header(OUTPUT ${gen}/TypeIdNames.h SCRIPT gen-creators.py DATA ${data}/type_ids.tsv)
