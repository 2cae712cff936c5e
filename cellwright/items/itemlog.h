// The item manager's console messages: pieces each preceded by one blank on
// the editor's message line.
#pragma once

#include <initializer_list>

void LogItemMessage(std::initializer_list<const char*> pieces);
