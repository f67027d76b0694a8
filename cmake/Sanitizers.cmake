# QUORVEL_SANITIZE=address (AddressSanitizer + UndefinedBehaviorSanitizer) or thread (ThreadSanitizer).
# Sanitizer builds back the global allocator with the C library instead of mimalloc, so the sanitizer sees
# every block (PRX_MEMORY_SYSTEM_BACKEND).
set(QUORVEL_SANITIZE "" CACHE STRING "Sanitizer build: empty, address or thread")
if(QUORVEL_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    add_compile_definitions(PRX_MEMORY_SYSTEM_BACKEND=1)
elseif(QUORVEL_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    add_compile_definitions(PRX_MEMORY_SYSTEM_BACKEND=1)
elseif(NOT QUORVEL_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUORVEL_SANITIZE must be empty, address or thread")
endif()
