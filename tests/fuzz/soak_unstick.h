// Windows: a helper thread that ends what waits for a user in a soak run
// (message boxes, file dialogs, menus, waits the posted input did not end).
#pragma once

namespace soak_unstick {
void start();      // on the thread that runs the soak
void next_run();   // a run starts
void stop();
}  // namespace soak_unstick
