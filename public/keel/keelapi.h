// Linkage of the symbols the runtime libraries export. The plug-in is built
// with hidden visibility, so every imported declaration must say "default".
#pragma once

#define KEEL_API __attribute__((visibility("default")))
