// Replaced as the engine jobs land.
