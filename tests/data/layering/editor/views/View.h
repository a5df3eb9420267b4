#include "editor/views/Fine.h"
#include "gui/EditorLookAndFeel.h"
#include "processor/CCMapper.h"
