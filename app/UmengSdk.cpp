/*
 * Copies the analytics key at construction; SendEvent ignores its argument.
 */
#include "app/UmengSdk.h"

#include "app/Deployment.h"

UmengSdk::UmengSdk() : appKey(Deployment::current().analyticsKey) {}

void UmengSdk::SendEvent(const std::string&) {}
