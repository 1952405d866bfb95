# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the editor generated at build time from the data files in editor/data.
set(gen ${PROJECT_BINARY_DIR}/generated/editor)
wb_generate_table(OUTPUT ${gen}/SchematicStyleData.inc SCRIPT gen-style-table.py
                  DATA ${PROJECT_SOURCE_DIR}/editor/data/schematic_style.tsv
                  COMMENT "Generating schematic style table")
set(WB_EDITOR_GENERATED ${gen}/SchematicStyleData.inc)
# editor/SchematicStyleIds.h: the schematic style entry ids by name (StyleIds::ColorGridBackground),
# included through editor/StyleTable.h.
wb_generate_ids_header(OUTPUT ${gen}/SchematicStyleIds.h SCRIPT gen-style-table.py
                       DATA ${PROJECT_SOURCE_DIR}/editor/data/schematic_style.tsv)
