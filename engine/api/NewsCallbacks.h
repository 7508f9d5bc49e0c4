#pragma once
// The strands-updated, library-changed and MIDI-learned callbacks of the flat interface. The
// subsystem that has the news calls these; each returns at once when nothing is registered.
void notifyStrandsUpdated();
void notifyLibraryChanged();
void notifyMidiLearned(const char* paramId, const char* descriptor);
