// The objects the library sets up before the host first calls it.
#pragma once

// Makes every serialisable class known to the archive reader by its class name. Runs once.
void register_serialisable_classes();
