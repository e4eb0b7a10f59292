#ifndef FIELDORA_HOST_WINDOWS_RESOURCE_H
#define FIELDORA_HOST_WINDOWS_RESOURCE_H

// Kept at 101 because the shell shows the icon with the lowest id as the
// executable's icon; nothing else in the resource script may go below it.
#define IDI_APP_ICON 101

#endif
