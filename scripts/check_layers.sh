#!/bin/sh
# Layers point one way: platform <- db <- the windows. Fails on an include that
# points upwards, naming the file and the line.
cd "$(dirname "$0")/../src" || exit 2
bad=$( { grep -n '#include "' platform/* 2>/dev/null | grep -v '#include "platform/' ;
         grep -n '#include "' db/* 2>/dev/null | grep -v '#include "\(platform\|db\)/' ; } )
if [ -n "$bad" ]; then
    echo "Upward includes (platform may include only platform; db only platform and db):"
    echo "$bad"
    exit 1
fi
echo "layers: ok"
