// An empty translation unit: the plug-in's target, made of its libraries'
// objects, and a library of headers alone each need one source file.
