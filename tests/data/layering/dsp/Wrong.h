#include "dsp/Fine.h"
#include "processor/Sequencer.h"
#include <vector>
