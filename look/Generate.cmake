# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the drawing layer generated at build time from the data files in look/data.
set(gen ${PROJECT_BINARY_DIR}/generated/look)
wb_generate_table(OUTPUT ${gen}/SchematicStyleData.inc SCRIPT gen-style-table.py
                  DATA ${PROJECT_SOURCE_DIR}/look/data/schematic_style.tsv
                  COMMENT "Generating schematic style table")
wb_generate_table(OUTPUT ${gen}/UiStyleData.inc SCRIPT gen-style-table.py
                  DATA ${PROJECT_SOURCE_DIR}/look/data/ui_style.tsv
                  COMMENT "Generating UI style table")
set(WB_LOOK_GENERATED ${gen}/SchematicStyleData.inc ${gen}/UiStyleData.inc)
# look/SchematicStyleIds.h: the schematic style entry ids by name (StyleIds::ColorGridBackground),
# included through look/StyleTable.h.
wb_generate_ids_header(OUTPUT ${gen}/SchematicStyleIds.h SCRIPT gen-style-table.py
                       DATA ${PROJECT_SOURCE_DIR}/look/data/schematic_style.tsv)
# look/UiStyleIds.h: the UI style entry ids by name (UiStyleIds::ColorTooltipBackground).
wb_generate_ids_header(OUTPUT ${gen}/UiStyleIds.h SCRIPT gen-style-table.py
                       DATA ${PROJECT_SOURCE_DIR}/look/data/ui_style.tsv)
