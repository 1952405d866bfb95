# Included from the top level: the outputs must be in the scope of the core library.
# Tables of the start-up generated at build time from the data files in startup/data.
set(gen ${PROJECT_BINARY_DIR}/generated/startup)
wb_generate_table(OUTPUT ${gen}/AppSettingsData.inc SCRIPT gen-app-settings.py
                  DATA ${PROJECT_SOURCE_DIR}/startup/data/app_settings.tsv COMMENT "Generating application settings table")
set(WB_STARTUP_GENERATED ${gen}/AppSettingsData.inc)
