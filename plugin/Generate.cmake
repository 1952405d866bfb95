# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the plug-in shell generated at build time from the data files in plugin/data.
set(gen ${PROJECT_BINARY_DIR}/generated/plugin)
wb_generate_table(OUTPUT ${gen}/AppSettingsData.inc SCRIPT gen-app-settings.py
                  DATA ${PROJECT_SOURCE_DIR}/plugin/data/app_settings.tsv COMMENT "Generating application settings table")
set(WB_PLUGIN_GENERATED ${gen}/AppSettingsData.inc)
