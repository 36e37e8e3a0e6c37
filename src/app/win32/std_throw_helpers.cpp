// The standard library's own throw helpers, defined by the program so that the library's are
// never linked: theirs build each exception's message in a reference-counted string of their
// own, and that string's code is a sixth of the whole download.
//
// What a request the heap cannot meet throws, std::bad_alloc, is what every subsystem already
// catches to refuse a font that does not fit in memory; a length beyond any container's reach is
// such a request. Every other helper reports a fault of this program's code (an index out of
// range, a bad cast) that nothing catches: it ends the program where the uncaught exception
// would have.
#include <bits/functexcept.h>

#include <cstdlib>
#include <new>

namespace std {

void __throw_bad_alloc() { throw std::bad_alloc(); }
void __throw_bad_array_new_length() { throw std::bad_alloc(); }
void __throw_length_error(const char*) { throw std::bad_alloc(); }

void __throw_bad_exception() { std::abort(); }
void __throw_bad_cast() { std::abort(); }
void __throw_bad_typeid() { std::abort(); }
void __throw_logic_error(const char*) { std::abort(); }
void __throw_domain_error(const char*) { std::abort(); }
void __throw_invalid_argument(const char*) { std::abort(); }
void __throw_out_of_range(const char*) { std::abort(); }
void __throw_out_of_range_fmt(const char*, ...) { std::abort(); }
void __throw_runtime_error(const char*) { std::abort(); }
void __throw_range_error(const char*) { std::abort(); }
void __throw_overflow_error(const char*) { std::abort(); }
void __throw_underflow_error(const char*) { std::abort(); }

}  // namespace std
