// Parameter values as people write and read them, and as hosts send them. A parameter's plain value is in the
// units its display type names (milliseconds, Hz, dB), except two kinds that show another scale: gains shown in
// dB hold linear factors, and fractions shown as percentages hold 0..1. Both are also accepted as shown
// ("+6dB", "50%").
#pragma once

#include "host/common/IHostedEffect.h"

#include <functional>
#include <string>

namespace Host {

// One --set argument, split at its last '=' and trimmed.
struct ParameterAssignment {
    std::string key;
    std::string value;
};

// "KEY=VALUE" into its parts; false with a message when there is no '=' or the key or the value is empty.
bool parseAssignment(const std::string& text, ParameterAssignment& assignment, std::string& error);

// A whole decimal number (surrounding blanks allowed), finite; false otherwise.
bool parseNumber(const std::string& text, double& value);

// The unit of the plain value, for the parameter list: "ms", "Hz", "dB", "factor (dB)", "fraction (%)", "on/off".
std::string unitText(const ParameterInfo& info);

// The range in the parameter's units: "-48 to 0 dB", "0 to 3.98107 (-inf to +12.0 dB)", "0 (off) to 1 (on)".
std::string rangeText(const ParameterInfo& info);

// A value in the parameter's units: "7.5 ms", "1 (+0.0 dB)", "0 (off)".
std::string valueText(const ParameterInfo& info, float value);

// What the parameter's values are, for a message about a value out of range: "a linear gain factor from 0 to
// 3.98107 (-inf to +12.0 dB; write dB values as \"+6dB\")".
std::string valueKindText(const ParameterInfo& info);

// Reads a value typed for the parameter: a plain number in its units (a unit written after it is allowed),
// "N dB" or "-inf dB" for gains shown in dB, "N%" for fractions shown as percentages, "on" or "off" for
// switches. False when the text is none of these; the range is not checked.
bool parseParameterValue(const ParameterInfo& info, const std::string& text, float& value);

// The effect's mapping from a normalized value (0..1) to the plain value its parameter then holds.
using PlainOf = std::function<double(double normalized)>;

// The normalized value a host sends for a plain value, given the effect's mapping and the direct conversion
// (guess). Of the normalized values near the guess, the one the mapping turns into exactly that plain value is
// chosen, else the one that comes closest within [min, max].
float hostNormalized(const PlainOf& plainOf, double guess, float plain, float min, float max);

// The same for a parameter whose mapping is the framework's with the range (or fixed span) and curve of info.
float hostNormalized(const ParameterInfo& info, float plain);

// The plain value of a normalized one, through the framework's mapping with the range (or fixed span) and curve of
// info.
float plainFromNormalized(const ParameterInfo& info, double normalized);

} // namespace Host
