#include "editor/PluginEditor.h"
#include "persistence/XmlFiles.h"
