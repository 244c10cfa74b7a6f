// A loadable module that exports something, but not the reporter factory.
extern "C" __attribute__((visibility("default"))) int qzTestModuleMarker() { return 1; }
