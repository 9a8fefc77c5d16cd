// Copies between real loop-device volumes.
