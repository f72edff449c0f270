#pragma once
// The Python console of the running program, its interpreter started (none
// before the main frame was made or after it went).
class CPythonWindow;

CPythonWindow* PythonConsolePane();
