#pragma once

// Which sanitizer this build runs under. GCC names them with its own macros; clang answers through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define RV_ADDRESS_SANITIZER 1
#endif
#if defined(__SANITIZE_THREAD__)
#define RV_THREAD_SANITIZER 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RV_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define RV_THREAD_SANITIZER 1
#endif
#endif

#if defined(RV_ADDRESS_SANITIZER)
// Leak checks paused around code that leaks on its own (a hosted plug-in's), in a scope.
#include <sanitizer/lsan_interface.h>
#endif
