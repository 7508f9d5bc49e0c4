/* libhalcyra_engine.so is the engine's static library wrapped whole; only the entries that
 * halcyra_engine.h marks HLC_API are visible outside it. This unit only checks that the header
 * stays plain C. */
#include "engine/api/halcyra_engine.h"
