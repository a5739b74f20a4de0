// Replaced as the maintenance jobs land.
