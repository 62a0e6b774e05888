#pragma once

// What the application object is given before the first window: its name and
// version, the application font, and Qt's own texts in Chinese.

// Called once by the program right after the application object is made.
void SetUpApplication();
