/*
 * Carbon.h: the Carbon umbrella. Everything of Core Foundation is reached
 * through it; link the Carbon library and its dependency comes along.
 */
#ifndef TREVALUNE_CARBON_CARBON_H
#define TREVALUNE_CARBON_CARBON_H

#include <CoreFoundation/CoreFoundation.h>

#endif
