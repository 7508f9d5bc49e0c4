#pragma once
// The view a performer left comes back at the next start: a maximised window (Qt settings, read
// before the window is first shown), stage mode and the audio panel (the workspace's layout flags,
// which the engine saves with the workspace and hands back once it runs).
//
// Threads: GUI thread.
class MainWindow;

// From the window's constructor, once its toolbar and workspace files exist: applies the stored
// maximised state and keeps the three states up to date from then on, also over an opened workspace.
void keepViewState(MainWindow& window);
// Once the engine runs and has loaded the workspace: turns stage mode and the audio panel on as
// the workspace left them, through their toolbar buttons.
void restoreViewState(MainWindow& window);
