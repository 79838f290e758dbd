#pragma once
// The application's menu and soft-key commands that move between views: each
// walks the navigation history as the view it leaves asks. UI thread only; they need the
// shell, and GoToResults and the openings from the user views the application model.

// Settings (5), network (22), terms (6) and help (18): the current view is pushed unless it
// is 5, 18 or 21; from a user's recordings or playlist (10, 11) the user model's previous
// item comes back first.
void OpenSettingsView();
void OpenNetworkView();
void OpenTermsView();
void OpenHelpView();
// Always pushes the current view, then shows the search languages (8).
void OpenSearchLanguageView();
// Nothing on the results (4). With a result page read: back to the entry of view 4 when the
// history has one, else the current view pushed and view 4 shown. Without one: back home.
void GoToResults();
