// The plug-in library's code lives in the adapters library, linked in whole; the entry points it exports are
// listed in plugin-exports.map.
