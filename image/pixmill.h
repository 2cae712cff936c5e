// The interface of the external texture converter module "pixmill_dll",
// handed out by its CreateInterface under PIXMILL_INTERFACE_VERSION.
#pragma once

#define PIXMILL_INTERFACE_VERSION "PIXMILL_003"

class IPixmill
{
public:
    // Runs one conversion with a program-style argument list (argument 0 is
    // the program name); 0 means success.
    virtual int Main(int argumentCount, char** arguments) = 0;

protected:
    ~IPixmill() = default;
};
