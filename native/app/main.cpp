#include "app/run_application.h"

int main() { penrill::app::run_application(); }
