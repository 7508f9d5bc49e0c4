#pragma once
// Connects the panels that were built to work without each other: pads with live frames in the
// source panels, and the inspector's wave preview in the stage's oscillator panels. Called once,
// before the first panel is made.
void connectPanels();

class InspectorPanel;
// The inspector's panels for text, file and icon sources.
void connectSourcePanels(InspectorPanel& inspector);
