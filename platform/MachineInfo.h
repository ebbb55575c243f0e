#pragma once

#include <QString>

namespace ravo {

// The computer name as the programs compare it: trimmed and lower-cased.
QString normalizePcName(const QString &rawName);
QString pcName();

// First non-loopback IPv4 address of the host; empty when there is none.
QString localIpAddress();

// CPUID leaf 1 EAX as 8 upper-case hex digits. Other processors get a stable stand-in derived from
// the machine id, so a registration made on a PC keeps matching that PC.
QString processorSignature();

// Whether another process of this PC runs the same program file as this process (as far as this
// user may see other processes).
bool otherCopyOfThisProgramRuns();

} // namespace ravo
