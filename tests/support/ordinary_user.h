// Runs test code with file permissions in force: on a thread that gave up
// the power to override them, when the suite runs as root (who would open
// any port whatever its mode), or as it is otherwise.
#pragma once

#include <functional>

void RunAsOrdinaryUser(const std::function<void()>& work);
