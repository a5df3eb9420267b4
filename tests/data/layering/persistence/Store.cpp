#include "editor/MainComponent.h"
