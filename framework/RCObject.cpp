/*
 * Defines the pure virtual destructor, which derived values' destructors still call.
 */
#include "framework/RCObject.h"

RCObject::~RCObject() = default;
