// Placeholder so kv_app has a source until the application object lands.
