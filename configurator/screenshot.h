// A developer's aid: renders the configurator's windows into PNG files
// (main window, user editor, connections dialog) without anyone clicking.
#pragma once
#include <QString>

namespace tessor::conf {

class TForm1;

// Saves main.png, user_editor.png and connections.png into folder; false on
// a file that could not be written.
bool SaveScreenshots(TForm1& form, const QString& folder);

}  // namespace tessor::conf
