#include "editor/views/GlobalView.h"
