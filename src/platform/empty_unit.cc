// Keeps a subsystem library valid while it has no sources of its own.
namespace pivex { inline void empty_unit() {} }
