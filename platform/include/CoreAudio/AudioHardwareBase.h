// The audio object model shared by the plug-in interface and the hardware
// object interface: object and class IDs, property addresses, status codes,
// and the selectors of the objects that a plug-in publishes.
//
// Every four-character code is packed with its first character in the most
// significant byte.
#ifndef KD_PLATFORM_COREAUDIO_AUDIOHARDWAREBASE_H_
#define KD_PLATFORM_COREAUDIO_AUDIOHARDWAREBASE_H_

#include <CoreAudio/CoreAudioTypes.h>

typedef UInt32 AudioObjectID;
typedef UInt32 AudioClassID;
typedef UInt32 AudioObjectPropertySelector;
typedef UInt32 AudioObjectPropertyScope;
typedef UInt32 AudioObjectPropertyElement;
typedef AudioObjectID AudioDeviceID;

// Names one property of an object: what, in which direction, of which
// element.
typedef struct AudioObjectPropertyAddress {
  AudioObjectPropertySelector mSelector;
  AudioObjectPropertyScope mScope;
  AudioObjectPropertyElement mElement;
} AudioObjectPropertyAddress;

// Status codes.
enum {
  kAudioHardwareNoError = 0,
  kAudioHardwareNotRunningError = 0x73746F70,            // 'stop'
  kAudioHardwareUnspecifiedError = 0x77686174,           // 'what'
  kAudioHardwareUnknownPropertyError = 0x77686F3F,       // 'who?'
  kAudioHardwareBadPropertySizeError = 0x2173697A,       // '!siz'
  kAudioHardwareIllegalOperationError = 0x6E6F7065,      // 'nope'
  kAudioHardwareBadObjectError = 0x216F626A,             // '!obj'
  kAudioHardwareBadDeviceError = 0x21646576,             // '!dev'
  kAudioHardwareBadStreamError = 0x21737472,             // '!str'
  kAudioHardwareUnsupportedOperationError = 0x756E6F70,  // 'unop'
};

enum {
  kAudioObjectUnknown = 0,
  kAudioObjectSystemObject = 1,
  kAudioObjectPlugInObject = 1,
};

// Scopes and the main element.
enum {
  kAudioObjectPropertyScopeGlobal = 0x676C6F62,  // 'glob'
  kAudioObjectPropertyScopeInput = 0x696E7074,   // 'inpt'
  kAudioObjectPropertyScopeOutput = 0x6F757470,  // 'outp'
  kAudioObjectPropertyElementMain = 0,
};

// Class IDs.
enum {
  kAudioObjectClassID = 0x616F626A,          // 'aobj'
  kAudioPlugInClassID = 0x61706C67,          // 'aplg'
  kAudioDeviceClassID = 0x61646576,          // 'adev'
  kAudioStreamClassID = 0x61737472,          // 'astr'
  kAudioLevelControlClassID = 0x6C65766C,    // 'levl'
  kAudioVolumeControlClassID = 0x766C6D65,   // 'vlme'
  kAudioBooleanControlClassID = 0x746F676C,  // 'togl'
  kAudioMuteControlClassID = 0x6D757465,     // 'mute'
};

// Properties of every object.
enum {
  kAudioObjectPropertyBaseClass = 0x62636C73,        // 'bcls'
  kAudioObjectPropertyClass = 0x636C6173,            // 'clas'
  kAudioObjectPropertyOwner = 0x73746476,            // 'stdv'
  kAudioObjectPropertyName = 0x6C6E616D,             // 'lnam'
  kAudioObjectPropertyManufacturer = 0x6C6D616B,     // 'lmak'
  kAudioObjectPropertyOwnedObjects = 0x6F776E64,     // 'ownd'
  kAudioObjectPropertySerialNumber = 0x736E756D,     // 'snum'
  kAudioObjectPropertyFirmwareVersion = 0x6677766E,  // 'fwvn'
};

// Properties of a plug-in object.
enum {
  kAudioPlugInPropertyDeviceList = 0x64657623,      // 'dev#'
  kAudioPlugInPropertyResourceBundle = 0x72737263,  // 'rsrc'
};

// Properties of a device.
enum {
  kAudioDevicePropertyDeviceUID = 0x75696420,                       // 'uid '
  kAudioDevicePropertyModelUID = 0x6D756964,                        // 'muid'
  kAudioDevicePropertyTransportType = 0x7472616E,                   // 'tran'
  kAudioDevicePropertyClockDomain = 0x636C6B64,                     // 'clkd'
  kAudioDevicePropertyDeviceIsAlive = 0x6C69766E,                   // 'livn'
  kAudioDevicePropertyDeviceIsRunning = 0x676F696E,                 // 'goin'
  kAudioDevicePropertyDeviceCanBeDefaultDevice = 0x64666C74,        // 'dflt'
  kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = 0x73666C74,  // 'sflt'
  kAudioDevicePropertyLatency = 0x6C746E63,                         // 'ltnc'
  kAudioDevicePropertyStreams = 0x73746D23,                         // 'stm#'
  kAudioObjectPropertyControlList = 0x6374726C,                     // 'ctrl'
  kAudioDevicePropertySafetyOffset = 0x73616674,                    // 'saft'
  kAudioDevicePropertyNominalSampleRate = 0x6E737274,               // 'nsrt'
  kAudioDevicePropertyAvailableNominalSampleRates = 0x6E737223,     // 'nsr#'
  kAudioDevicePropertyIsHidden = 0x6869646E,                        // 'hidn'
  kAudioDevicePropertyZeroTimeStampPeriod = 0x72696E67,             // 'ring'
  kAudioDevicePropertyClockIsStable = 0x63737462,                   // 'cstb'
  kAudioDevicePropertyClockAlgorithm = 0x636C6F6B,                  // 'clok'
  kAudioDevicePropertyConfigurationApplication = 0x63617070,        // 'capp'
};

// Transport types of a device.
enum {
  kAudioDeviceTransportTypeVirtual = 0x76697274,  // 'virt'
};

// Clock algorithms of a device.
enum {
  kAudioDeviceClockAlgorithmSimpleIIR = 0x69697266,  // 'iirf'
};

// Properties of a stream.
enum {
  kAudioStreamPropertyIsActive = 0x73616374,         // 'sact'
  kAudioStreamPropertyDirection = 0x73646972,        // 'sdir'
  kAudioStreamPropertyTerminalType = 0x7465726D,     // 'term'
  kAudioStreamPropertyStartingChannel = 0x7363686E,  // 'schn'
  kAudioStreamPropertyLatency = 0x6C746E63,          // 'ltnc'
  kAudioStreamPropertyVirtualFormat = 0x73666D74,    // 'sfmt'
  kAudioStreamPropertyPhysicalFormat = 0x70667420,   // 'pft '
};

// Terminal types of a stream.
enum {
  kAudioStreamTerminalTypeSpeaker = 0x73706B72,     // 'spkr'
  kAudioStreamTerminalTypeMicrophone = 0x6D696372,  // 'micr'
};

// Properties of controls.
enum {
  kAudioControlPropertyScope = 0x63736370,              // 'cscp'
  kAudioControlPropertyElement = 0x63656C6D,            // 'celm'
  kAudioLevelControlPropertyScalarValue = 0x6C637376,   // 'lcsv'
  kAudioLevelControlPropertyDecibelValue = 0x6C636476,  // 'lcdv'
  kAudioLevelControlPropertyDecibelRange = 0x6C636472,  // 'lcdr'
  kAudioBooleanControlPropertyValue = 0x6263766C,       // 'bcvl'
};

#endif  // KD_PLATFORM_COREAUDIO_AUDIOHARDWAREBASE_H_
