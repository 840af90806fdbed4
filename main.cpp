#include "app/TolvaneApp.h"

// The one application object, constructed before main runs.
CTolvaneApp theApp;

int main(int argc, char* argv[])
{
    return AfxWinMain(argc, argv);
}
